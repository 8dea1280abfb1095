const XLSX = require('xlsx');
const wb = XLSX.utils.book_new();
const ws = XLSX.utils.aoa_to_sheet([
  ["Name", "Amount", "When", "Flag"],
  ["café", 1234.5, new Date(Date.UTC(2024,2,5)), true],
  ["x", -42, 0.25, false],
  [null, 3, "z"],
], {cellDates: true});
ws['C2'].z = 'yyyy-mm-dd';
ws['E5'] = {t:'n', v: 45356.75, z: 'yyyy-mm-dd hh:mm'};
ws['!ref'] = 'A1:E5';
XLSX.utils.book_append_sheet(wb, ws, "Zeta");
XLSX.utils.book_append_sheet(wb, XLSX.utils.aoa_to_sheet([[1,2],[3,4]]), "Alpha");
XLSX.writeFile(wb, "sheetjs.xlsb", {bookType: 'xlsb', cellDates: true, bookSST: true});
