#pragma once

#include <functional>
#include <string>

// Where a link thread sends the messages it must show the user (a reply from an impossible station). The
// link never waits for the user: the sink takes the text and returns. The owner of the link chooses it:
// the window application turns the text into a message box on its window thread, the command-line tool
// prints it.
using LinkErrorSink = std::function<void(const std::string& text, const std::string& caption)>;

// The caption of every message a link shows.
inline constexpr const char* kLinkErrorCaption = "Err";

// Writes "caption: text" to stderr; what a link does with a message when its owner gave no sink.
void PrintLinkError(const std::string& text, const std::string& caption);
