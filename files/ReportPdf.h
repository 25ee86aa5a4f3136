#pragma once

#include <string>

// Prints an HTML report to a PDF file at A4, a page break wherever the HTML asks for one. Written through
// WriteFileAtomically, so an existing file is replaced only by a complete one and keeps its permissions.
// False with error filled when it cannot be written. Usable from programs without a window: it brings up a
// window-less Qt GUI application for the time of the call when none runs.
bool WriteReportPdf(const std::string& html, const std::string& path, std::string& error);
