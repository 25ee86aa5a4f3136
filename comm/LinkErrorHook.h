#pragma once

#include <functional>
#include <string>

// Messages a link thread must show the user (a reply from an impossible station). The link never waits
// for the user: it hands the text to the handler, which the window application turns into a message box
// on its window thread. Without a handler the text goes to stderr.
using LinkErrorHandler = std::function<void(const std::string& text, const std::string& caption)>;

void SetLinkErrorHandler(LinkErrorHandler handler);
void ReportLinkError(const std::string& text, const std::string& caption);
