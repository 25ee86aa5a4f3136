// The PDF report writer holds to what every written file holds to: it writes through the one writer,
// never through a fixed name of its own beside the target.
#include <gtest/gtest.h>

#include <string>

#include "FileWriterCases.h"
#include "files/ReportPdf.h"

namespace {

using file_writer_cases::WriterCase;

// A report of a few pages that differs by seed.
std::string Report(int seed) {
    std::string html = "<html><body><h1>Commissioning report " + std::to_string(seed) + "</h1><table>";
    for (int row = 0; row < 40 * seed; ++row) {
        html += "<tr><td>P" + std::to_string(row) + "</td><td>" + std::to_string(row * seed) + "</td></tr>";
    }
    return html + "</table></body></html>";
}

class ReportPdfWriter : public testing::TestWithParam<WriterCase> {};

TEST_P(ReportPdfWriter, ReplacesTheTargetAndNothingElse) {
    file_writer_cases::RunWriterCase(
        GetParam(),
        [](const std::string& path, int seed, std::string& error) { return WriteReportPdf(Report(seed), path, error); },
        1, 3, 1024);
}

INSTANTIATE_TEST_SUITE_P(Cases, ReportPdfWriter, testing::ValuesIn(file_writer_cases::WriterCases()),
                         file_writer_cases::CaseName);

}  // namespace
