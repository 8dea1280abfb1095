#pragma once
// What XLSX and XLSB workbooks share: the package, the sheets' parts found
// through the workbook's relationships, the shared strings and the kinds of
// the cell formats.

#include "workbook/cellformat.h"
#include "workbook/package.h"
#include "workbook/workbookparts.h"

#include <unordered_map>

namespace orvo::workbook {

class PackageWorkbook : public Workbook {
protected:
    PackageWorkbook(const std::string &file, std::unique_ptr<Package> pkg) : Workbook(file), mPkg(std::move(pkg)) {}

    // Reads the main part's relationships and loads the styles they name;
    // the shared strings wait for the first sheet read (a dangling part is
    // left out: no cell can use it). Call from the derived constructor: the
    // loader is virtual.
    void ReadRelationships(const std::string &mainPart)
    {
        for (const Package::Relationship &r : mPkg->Relationships(mainPart)) {
            mTargets[r.id] = r.target;
            if (IsRelationshipOf(r.type, "sharedStrings") && mPkg->Has(r.target))
                mSharedPart = r.target;
            else if (IsRelationshipOf(r.type, "styles") && mPkg->Has(r.target))
                LoadStyles(r.target);
        }
    }
    virtual void LoadSharedStrings(const std::string &part, StringTable &out) = 0;
    virtual void LoadStyles(const std::string &part) = 0;

    // The shared strings, loaded when first asked for.
    const std::shared_ptr<const StringTable> &SharedStrings()
    {
        if (!mShared) {
            auto table = std::make_shared<StringTable>();
            if (!mSharedPart.empty())
                LoadSharedStrings(mSharedPart, *table);
            mShared = std::move(table);
        }
        return mShared;
    }
    // A cell holding the shared string `index`; Damaged when there is none.
    void AddShared(SheetBuilder &cells, uint32_t row, uint32_t column, uint32_t index) const
    {
        if (index >= mShared->Size())
            throw Damaged("the shared string number " + std::to_string(index) + " does not exist");
        cells.AddShared(row, column, index);
    }

    // A sheet and the relationship of its part.
    void AddSheet(std::string name, const std::string &relId)
    {
        mSheetNames.push_back(std::move(name));
        const auto it = mTargets.find(relId);
        mSheetParts.push_back(it == mTargets.end() ? std::string() : it->second);
    }
    // The part of a sheet; Damaged when its relationship is missing.
    const std::string &SheetPart(size_t index) const
    {
        const std::string &part = mSheetParts.at(index);
        if (part.empty())
            throw Damaged("no part holds its cells");
        return part;
    }

    // Cell formats by the number format each uses: custom codes by number,
    // the others built in.
    void SetCellFormats(const std::unordered_map<uint32_t, NumberKind> &custom, const std::vector<uint32_t> &formatIds)
    {
        mXfKinds.clear();
        for (uint32_t id : formatIds) {
            const auto it = custom.find(id);
            mXfKinds.push_back(it != custom.end() ? it->second : KindOfBuiltInFormat(id));
        }
    }
    NumberKind KindOf(uint32_t cellFormat) const
    {
        return cellFormat < mXfKinds.size() ? mXfKinds[cellFormat] : NumberKind::Number;
    }

    std::unique_ptr<Package> mPkg;
    bool mDate1904 = false;

private:
    std::string mSharedPart;
    std::shared_ptr<const StringTable> mShared;
    std::unordered_map<std::string, std::string> mTargets;   // relationship id -> part
    std::vector<std::string> mSheetParts;                    // per sheet; empty when its part is unknown
    std::vector<NumberKind> mXfKinds;                        // per cell format
};

}   // namespace orvo::workbook
