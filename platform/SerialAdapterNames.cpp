/*
 * Builds a table from serial device paths to readable adapter names, using the symbolic links in a
 * folder. ReadSerialAdapterNames collects the links, takes the name from each link's own file name
 * and the key from its target. The keys have the form ResolvedDevicePath gives, so a lookup needs
 * a path resolved the same way.
 */
#include "platform/SerialAdapterNames.h"

#include <algorithm>
#include <cctype>
#include <system_error>
#include <vector>

namespace {

// Matches only when the marker is followed by digits up to the end of the name; `start` is set
// only on success.
bool EndsWithNumberedSuffix(std::string_view name, std::string_view marker, std::size_t& start) {
    const std::size_t at = name.rfind(marker);
    if (at == std::string_view::npos || at + marker.size() == name.size()) return false;
    const std::string_view digits = name.substr(at + marker.size());
    if (!std::all_of(digits.begin(), digits.end(), [](unsigned char c) { return std::isdigit(c) != 0; }))
        return false;
    start = at;
    return true;
}

// A serial number is one word of letters and digits with at least one digit ("A50285BI", "0001");
// a model word such as "USB2.0-Serial" carries other characters.
bool LooksLikeSerialNumber(std::string_view word) {
    const auto isAlnum = [](unsigned char c) { return std::isalnum(c) != 0; };
    const auto isDigit = [](unsigned char c) { return std::isdigit(c) != 0; };
    return !word.empty() && std::all_of(word.begin(), word.end(), isAlnum) &&
           std::any_of(word.begin(), word.end(), isDigit);
}

std::vector<std::string_view> SplitWords(std::string_view text) {
    std::vector<std::string_view> words;
    std::size_t begin = 0;
    while (begin <= text.size()) {
        const std::size_t end = std::min(text.find('_', begin), text.size());
        // Empty words are skipped, so doubled or trailing underscores add no blanks to the name.
        // The words are views into `text` and must not outlive it.
        if (end > begin) words.push_back(text.substr(begin, end - begin));
        begin = end + 1;
    }
    return words;
}

}  // namespace

// "usb-Acme_Widget_0001-if00-port0" loses "usb-", "-port0" and "-if00", then the serial number
// "0001", and becomes "Acme Widget".
std::string AdapterNameOfLink(std::string_view linkName) {
    // udev builds the name as <bus>-<vendor>_<model>[_<serial>][-if<NN>][-port<N>].
    std::string_view name = linkName;
    if (const std::size_t dash = name.find('-'); dash != std::string_view::npos && dash > 0) {
        name.remove_prefix(dash + 1);
    }
    std::size_t start = 0;
    // The port suffix stands last and must go first: "-if00-port0" does not end in digits directly
    // after "-if", so the interface suffix would not be found.
    if (EndsWithNumberedSuffix(name, "-port", start)) name = name.substr(0, start);
    if (EndsWithNumberedSuffix(name, "-if", start)) name = name.substr(0, start);

    std::vector<std::string_view> words = SplitWords(name);
    // Vendor, model and serial: the serial number tells the user nothing about the adapter. With two
    // words there is no serial number to drop (vendor and model only).
    if (words.size() >= 3 && LooksLikeSerialNumber(words.back())) words.pop_back();
    std::string readable;
    for (std::string_view word : words) {
        if (!readable.empty()) readable += ' ';
        readable += word;
    }
    return readable;
}

std::string ResolvedDevicePath(const std::filesystem::path& path) {
    std::error_code error;
    // weakly_canonical also accepts a path whose last parts do not exist, so a device that is gone
    // still gets a usable path.
    std::filesystem::path resolved = std::filesystem::weakly_canonical(path, error);
    return error ? path.lexically_normal().string() : resolved.string();
}

std::map<std::string, std::string> ReadSerialAdapterNames(const std::filesystem::path& byIdFolder) {
    std::error_code error;
    std::vector<std::filesystem::path> links;
    // A folder that is missing or cannot be read sets `error`, the loop does not run and the table
    // stays empty.
    for (std::filesystem::directory_iterator it(byIdFolder, error), end; !error && it != end;
         it.increment(error)) {
        if (it->is_symlink(error)) links.push_back(it->path());
    }
    // Directory order is unspecified. Sorting makes the result repeatable, because emplace below
    // keeps the first name when several links lead to one device.
    std::sort(links.begin(), links.end());

    std::map<std::string, std::string> names;
    for (const std::filesystem::path& link : links) {
        std::filesystem::path target = std::filesystem::read_symlink(link, error);
        if (error) continue;
        // A relative link target counts from the folder holding the link, not from the working
        // directory.
        if (target.is_relative()) target = byIdFolder / target;
        std::string name = AdapterNameOfLink(link.filename().string());
        if (name.empty()) continue;
        names.emplace(ResolvedDevicePath(target), std::move(name));
    }
    return names;
}
