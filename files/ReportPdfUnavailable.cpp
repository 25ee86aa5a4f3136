// Builds without Qt have no PDF writer; the HTML report still works.
#include "files/ReportPdf.h"

bool WriteReportPdf(const std::string&, const std::string& path, std::string& error) {
    error = "cannot write " + path + ": this build has no PDF writer (write an .html report)";
    return false;
}
