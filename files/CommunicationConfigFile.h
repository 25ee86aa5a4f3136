#pragma once

#include <filesystem>
#include <string>

#include "comm/CommunicationSettings.h"

// What the link settings dialog shows: the selected position of each combo box (-1 for none) and the
// texts of the edit boxes. The configuration file is read into it and written from it.
struct LinkSettingsForm {
    std::string portText;  // selected entry of the serial port list, "COM3 (/dev/ttyUSB0)"
    int baudRateIndex = -1;
    int parityIndex = -1;
    int dataBitsIndex = -1;
    int stopBitsIndex = -1;
    std::string serialTimeout;
    std::string frameTimeout;
    std::string serialResendCount;
    // The check box for drives that refuse reads of several registers at once.
    bool oneRequestPerCode = false;
    int canAdapterIndex = -1;
    int canBaudRateIndex = -1;
    std::string canTimeout;
    std::string canResendCount;
};

// The positions of the dialog's combo boxes and the values behind them, shared by the dialog, the
// configuration file and the link devices.
namespace LinkChoices {

constexpr int kBaudRates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
constexpr char kParities[] = {'N', 'O', 'E', 'M', 'S'};
constexpr int kDataBits[] = {6, 7, 8};
constexpr int kStopBits[] = {1, 2};
// Adapter driver types by position: USBCAN1, USBCAN2, USBCAN_2E_U.
constexpr int kCanDeviceTypes[] = {CanSettings::kUsbCan1, CanSettings::kUsbCan2, CanSettings::kUsbCan2EU};
constexpr const char* kCanAdapterLabels[] = {"USBCAN1", "USBCAN2", "USBCAN_2E_U"};
constexpr int kCanBaudRatesK[] = {1000, 800, 500, 250, 125, 100, 50, 20};

// Position of a value in its list; -1 when it is not listed.
int BaudRateIndex(int baudRate);
int ParityIndex(char parity);
int DataBitsIndex(int dataBits);
int CanDeviceTypeIndex(int deviceType);
int CanBaudRateIndex(int baudRateK);

// The adapter model of the CAN link device (1 USBCAN1, 2 USBCAN2, 3 USBCAN_2E_U) for a driver type;
// a type not listed is taken as USBCAN_2E_U.
int CanAdapterForDeviceType(int deviceType);

// Timing values read from a settings or project file are held to these ranges, so that a damaged or
// hand-edited file cannot stall polling (a huge timeout) or flood the bus (no wait, endless resends).
struct Range {
    int lowest;
    int highest;
    constexpr int Clamp(int value) const {
        return value < lowest ? lowest : value > highest ? highest : value;
    }
};
inline constexpr Range kTimeoutRangeMs{50, 10000};
inline constexpr Range kFrameTimeoutRangeMs{1, 1000};
inline constexpr Range kResendCountRange{1, 10};

// The number after "COM" at the start of a port entry; 0 when there is none.
int PortNumber(const std::string& portText);

// The integer at the start of a text (leading blanks and a sign allowed); 0 when it has no digits.
int LeadingInt(const std::string& text);

}  // namespace LinkChoices

// The form that shows the serial and CAN records: a value the lists lack selects nothing.
LinkSettingsForm FormOfSettings(const CommunicationSettings& settings);
// Stores the form's serial and CAN values in the records, as saving does: an empty selection gives the
// list's fallback (9600 baud, 8 data bits, 1 stop bit, the USBCAN1 adapter, 250K), a box without digits 0;
// the port and the parity change only when the form names one.
void StoreFormInSettings(const LinkSettingsForm& form, CommunicationSettings& settings);

// Assembles the configuration file from the form and stores the serial and CAN values in the
// records: five lines, CR LF after each, attributes in fixed order with one space after each. The serial
// line names OneRequestPerCode only when it is on, so files of the usual block reads stay as they were.
std::string FormatCommunicationConfiguration(const LinkSettingsForm& form, CommunicationSettings& settings);

// Stores the form in the records and writes the file (through a temporary file); false when the
// file cannot be written, with error (when given) saying why. A path that is a symbolic link is
// followed: its target is replaced and the link stays.
[[nodiscard]] bool WriteCommunicationConfiguration(const std::filesystem::path& path,
                                                   const LinkSettingsForm& form, CommunicationSettings& settings,
                                                   std::string* error = nullptr);

// Presets the form from the file ("Com" becomes the port text). False, with the form untouched, when the
// file cannot be read, is empty or larger than 4 MiB, does not parse, nests elements deeper than
// kMaxXmlNesting, or its root is not "CommunicationConfigure".
// error (when given) says why the file was not read.
[[nodiscard]] bool ReadCommunicationConfiguration(const std::filesystem::path& path, LinkSettingsForm& form,
                                    std::string* error = nullptr);
// The same for file text already in memory.
[[nodiscard]] bool ParseCommunicationConfiguration(const std::string& text, LinkSettingsForm& form,
                                     std::string* error = nullptr);

// Why the user's settings file, when there is one, cannot be read; empty when it reads or does not
// exist (a first start has none).
std::string UnreadableSettingsFile(const std::filesystem::path& path);

// The largest settings or project file the readers accept.
inline constexpr std::size_t kMaxFileBytes = 4u * 1024u * 1024u;

// Where the confirmed settings are kept: $XDG_CONFIG_HOME/drivedesk, else ~/.config/drivedesk.
std::filesystem::path UserConfigurationFile();

// The saved default settings: the built-in records with the user's file laid over them, or, while the
// user has none that can be read, the copy that came with the program. An attribute a file lacks keeps
// its built-in value; when neither file can be read the built-in records are the defaults.
CommunicationSettings ReadSavedDefaults(const std::filesystem::path& userFile,
                                        const std::filesystem::path& shippedFile);
