/*
 * Checks a parameters file into raw register values, compares such values with what a station's
 * registers hold, and words each difference as text or JSON. Once checked, values stay raw 16-bit
 * numbers through the comparison and become display text only when a difference is worded. A file
 * with a bad entry is refused as a whole, and the caller's reference is filled only on success.
 * Differences and unread codes keep pointers to the database's records, so the database must
 * outlive them.
 */
#include "cli/Differences.h"

#include <map>

#include "cli/CliOutput.h"
#include "cli/DeviceIdentity.h"
#include "cli/JsonText.h"
#include "cli/StationTransfer.h"
#include "devicedata/ParameterDisplay.h"
#include "devicedata/ValueFormat.h"
#include "files/CommissioningReport.h"
#include "files/ParametersFile.h"

Comparison CompareWithDrive(const CommissioningRun& run, int station,
                            const std::vector<ReferenceValue>& reference) {
    std::vector<const ParameterRecord*> codes;
    // Same order as reference, so index i means one code in codes, reads and reference alike.
    for (const ReferenceValue& r : reference) codes.push_back(r.record);
    const auto reads = StationTransfer::Read(run.client, station, codes);
    Comparison comparison;
    comparison.readExit = StationTransfer::ExitCodeOf(reads);
    for (size_t i = 0; i < reference.size(); ++i) {
        // An answer with no register counts as unread as well, which keeps values[0] below within
        // bounds. An unread code is neither equal nor different, so it goes into a list of its
        // own.
        if (reads[i].outcome != RegisterClient::Outcome::Answered || reads[i].values.empty()) {
            CliOutput::Failure(CliOutput::CodeLine(*codes[i], station, CliOutput::ReadFailure(reads[i])));
            comparison.unread.push_back(codes[i]);
            continue;
        }
        if (reads[i].values[0] != reference[i].value) {
            comparison.differences.push_back({codes[i], reads[i].values[0], reference[i].value});
        }
    }
    return comparison;
}

FileValue CheckFileValue(const ParameterRecord& record, const std::string& text) {
    // A file holds raw register values as decimal numbers, whatever form the window shows them in.
    constexpr const char* kRawForm = "1";
    if (text.find_first_not_of(" \t") == std::string::npos) return {false, 0, "no value"};
    // No limits are passed here, so text that is no number and a number out of range get different
    // messages.
    const WriteValue number = ValueForWrite(kRawForm, text);
    if (!number.ok) return {false, 0, "not a whole number"};
    // A file may hold a signed code either way: with limits -10 to 10 the text 65531 is 0xFFFB and
    // is checked as -5, the same as the text -5. With limits 0 to 100 it stays 65531.
    int32_t value = number.raw;
    // A register holds 16 bits; a code whose limits reach below zero reads them signed.
    if (record.minimum < 0 && value > 0x7FFF && value <= 0xFFFF) value = static_cast<int16_t>(value);
    const std::string limits =
        "limits " + std::to_string(record.minimum) + " to " + std::to_string(record.maximum);
    // Goes back through text so that the value after the sign step, not the text of the file,
    // meets the limits.
    const WriteValue inRange = ValueForWrite(kRawForm, std::to_string(value), record.minimum, record.maximum);
    if (!inRange.ok) {
        return {false, 0, (inRange.refusal == kValueTooSmall ? "below the " : "above the ") + limits};
    }
    // Codes whose limits apply per digit or per part are checked in the form the window shows them in.
    const FormatKind kind = ClassifyFormatCode(record.formatCode);
    if (kind == FormatKind::Digits5 || kind == FormatKind::GroupIndex) {
        // Shows the value in the code's own form and parses that back with the limits; a refusal,
        // or a number other than the one that went in, rejects the entry.
        const auto shown = FormatRawValue(record.formatCode, value, record.minimum, record.maximum);
        const WriteValue inForm =
            ValueForWrite(record.formatCode, shown.value_or(""), record.minimum, record.maximum);
        if (!inForm.ok || inForm.raw != value) {
            return {false, 0,
                    "outside the " + limits + " as " + shown.value_or("") + " (" + inForm.refusal + ")"};
        }
    }
    // The mask turns a negative value back into register form: -5 gives 65531.
    return {true, static_cast<uint16_t>(value & 0xFFFF), {}};
}

bool ReadFileReference(const CommissioningRun& run, std::vector<ReferenceValue>& reference,
                       std::string& why) {
    ParameterSet set;
    const std::string& path = run.options.commissioning.file;
    if (!ParametersFile::Read(path, set, &why)) return false;
    if (!DeviceIdentity::Of(run.options.database).Accepts(set, why)) {
        why = path + ": " + why;
        return false;
    }
    const DeviceData& data = run.database->Data();
    std::map<const ParameterRecord*, std::string> seen;  // code and the text of its first entry
    std::vector<ReferenceValue> values;
    size_t bad = 0;
    // Reports the entry and lets the loop go on, so one run lists the bad entries of the whole
    // file before it is refused.
    const auto badLine = [&](const ParameterSet::FunctionCode& code, const std::string& problem) {
        CliOutput::Failure(path + ": " + code.functionCode + "  \"" + code.valueText + "\"  " + problem);
        ++bad;
    };
    for (const ParameterSet::Group& group : set.groups) {
        for (const ParameterSet::FunctionCode& code : group.functionCodes) {
            const ParameterRecord* record = data.FindParameter(code.functionCode);
            // The address must match as well as the code: F01.02 stored at 0x0102 is passed over
            // if the database has it at 0x0103. Such an entry does not count as bad, so the rest
            // of the file can still be accepted.
            if (record == nullptr || record->registerAddress != code.registerAddress) {
                CliOutput::Error(code.functionCode + " at " + CliOutput::RegisterName(code.registerAddress) +
                                 " is not in " + run.options.database + "; skipped");
                continue;
            }
            // emplace keeps the first entry, which is recorded before its value is checked. A
            // second entry is therefore bad even when it repeats the same text or the first one
            // was bad itself.
            const auto [first, isFirst] = seen.emplace(record, code.valueText);
            if (!isFirst) {
                badLine(code, "a second entry for the code (the first is \"" + first->second + "\")");
                continue;
            }
            const FileValue value = CheckFileValue(*record, code.valueText);
            if (!value.ok) {
                badLine(code, value.problem);
                continue;
            }
            values.push_back({record, value.raw});
        }
    }
    if (bad > 0) {
        why = path + ": " + std::to_string(bad) + (bad == 1 ? " bad entry" : " bad entries") +
              "; the file is refused";
        return false;
    }
    if (values.empty()) {
        why = path + ": holds no function code of " + run.options.database;
        return false;
    }
    if (!set.missing.empty()) {
        std::string codes;
        for (const std::string& code : set.missing) codes += (codes.empty() ? "" : ",") + code;
        CliOutput::Error(path + " is a partial backup; it lacks " + std::to_string(set.missing.size()) +
                         " function codes: " + codes);
        // The file holds no value for those codes: a restore or comparison of it as if it were whole
        // would pass over them unseen, so it goes on only when told to skip them.
        const bool restore = run.options.command == "restore";
        if (!run.options.commissioning.skipMissing) {
            why = path + ": refused, it lacks function codes; " +
                  (restore ? "nothing written (--skip-missing restores the codes it holds)"
                           : "nothing compared (--skip-missing compares the codes it holds)");
            return false;
        }
        CliOutput::Error(std::string(restore ? "restoring" : "comparing") + " the " +
                         std::to_string(values.size()) + " function codes the file holds; skipped " +
                         std::to_string(set.missing.size()) + ": " + codes);
    }
    // Assigned last, after the final reason to refuse, so a failed call leaves the caller's vector
    // as it was.
    reference = std::move(values);
    return true;
}

std::string DifferenceLine(const StationDatabase& database, const Difference& difference) {
    const ParameterRecord& record = *difference.record;
    // The drive's value stands first and the reference second, two spaces apart.
    return CliOutput::CodeLine(record,
                               DriveValueText(database.Data(), record, difference.drive) + "  " +
                                   DriveValueText(database.Data(), record, difference.reference));
}

namespace {
std::string ValueJson(const StationDatabase& database, const ParameterRecord& record, uint16_t raw) {
    return "{\"raw\":" + std::to_string(raw) +
           ",\"display\":" + JsonString(DriveValueText(database.Data(), record, raw)) + "}";
}
}  // namespace

std::string DifferenceJson(const StationDatabase& database, const Difference& difference) {
    const ParameterRecord& record = *difference.record;
    // The register is written as a decimal number here: 0x0102 appears as 258.
    return "{\"code\":" + JsonString(record.functionCode) + ",\"name\":" + JsonString(record.name) +
           ",\"register\":" + std::to_string(record.registerAddress) +
           ",\"drive\":" + ValueJson(database, record, difference.drive) +
           ",\"reference\":" + ValueJson(database, record, difference.reference) + "}";
}
