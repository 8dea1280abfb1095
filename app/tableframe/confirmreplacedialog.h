#pragma once

#include <QDialog>

class QLabel;
class QPushButton;

// "Confirm replace": asks before a marked cell takes the replacement text.
// One instance serves the whole program: instance() makes it on first use
// (without parent) and it lives until freeInstance() or the program's end.
// exec() returns one of the Answer values; closing the window is Cancel.
class ConfirmReplaceDialog : public QDialog
{
    Q_OBJECT
public:
    enum Answer { Cancel = QDialog::Rejected, Yes = QDialog::Accepted, No, YesToAll };

    static ConfirmReplaceDialog *instance();
    static bool hasInstance();
    static void freeInstance();

    // "Replace this occurence of "%s"?"
    static QString questionText(const QString &replaceText);

    // Where a dialog of the given size goes near an editor position: an
    // editor rectangle (global), the x of the position and the top and
    // bottom of its line. The table frame shows it centred instead.
    static QPoint placeNear(const QSize &size, const QRect &editorRect, int x, int y1, int y2);

    // Sets the question and centres the dialog on the screen.
    void prepareCentred(const QString &replaceText);

    QString question() const;
    QPushButton *button(Answer answer) const;

private:
    explicit ConfirmReplaceDialog(QWidget *parent = nullptr);
    ~ConfirmReplaceDialog() override;
    void setQuestion(const QString &replaceText);

    QLabel *mImage;
    QLabel *mConfirmation;
    QPushButton *mButtons[4] = {};
};
