/*
 * Checks how serial ports get readable adapter names: first the text taken from a single by-id
 * link name, then the map from resolved device paths to names, and last the port list that joins
 * both with the COM numbers. The folder tests run on a temporary tree with ordinary files in place
 * of device nodes. SerialPortMap is a single instance for the process, so the ports set here stay
 * mapped after the test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/SerialAdapterNames.h"
#include "platform/SerialPortMap.h"

namespace {

namespace fs = std::filesystem;

// The link is the input and the adapter is the expected text; name only labels the case.
struct LinkNameCase {
    const char* name;
    const char* link;
    const char* adapter;
};

class AdapterNameOfLinkName : public ::testing::TestWithParam<LinkNameCase> {};

TEST_P(AdapterNameOfLinkName, KeepsTheReadablePart) {
    EXPECT_EQ(AdapterNameOfLink(GetParam().link), GetParam().adapter);
}

// Together the cases fix the rule: the usb- prefix and the interface suffix go, underscores become
// single spaces, and a trailing serial number is dropped. So A50285BI disappears, while Controller
// stays because it is part of the name.
INSTANTIATE_TEST_SUITE_P(
    ByIdLinks, AdapterNameOfLinkName,
    ::testing::Values(
        LinkNameCase{"FtdiWithSerial", "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0", "FTDI FT232R USB UART"},
        LinkNameCase{"NumericSerial", "usb-Silicon_Labs_CP2102_USB_to_UART_Bridge_Controller_0001-if00-port0",
                     "Silicon Labs CP2102 USB to UART Bridge Controller"},
        LinkNameCase{"NoSerialNumber", "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0",
                     "Prolific Technology Inc. USB-Serial Controller"},
        // Vendor and model only: the model is not mistaken for a serial number.
        LinkNameCase{"VendorAndModel", "usb-1a86_USB2.0-Serial-if00-port0", "1a86 USB2.0-Serial"},
        LinkNameCase{"InterfaceWithoutPort", "usb-STMicroelectronics_STM32_Virtual_ComPort_6D8A3F5B4851-if00",
                     "STMicroelectronics STM32 Virtual ComPort"},
        LinkNameCase{"DoubledUnderscores", "usb-Arduino__www.arduino.cc__0043_85734323231351E0C1E1-if00",
                     "Arduino www.arduino.cc 0043"},
        LinkNameCase{"NothingReadable", "usb--if00", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A stand-in for /dev: device files, and a serial/by-id folder of links to them as udev makes them.
class FakeDeviceFolder : public ::testing::Test {
protected:
    void SetUp() override {
        // The test's own name is part of the path, which keeps the tests of this fixture out of
        // each other's folders.
        dev = fs::temp_directory_path() /
              ("drivedesk-ports-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an interrupted earlier run may have left, since create_symlink fails on an
        // existing name.
        fs::remove_all(dev);
        byId = dev / "serial" / "by-id";
        fs::create_directories(byId);
        for (const char* device : {"ttyUSB0", "ttyUSB1", "ttyACM0", "ttyS0"}) std::ofstream(dev / device) << "";
    }
    void TearDown() override { fs::remove_all(dev); }

    fs::path dev;
    fs::path byId;
};

TEST_F(FakeDeviceFolder, NamesEachLinkedDeviceByItsResolvedPath) {
    // A relative target counts from the folder holding the link: two levels up from serial/by-id
    // is the device folder.
    fs::create_symlink("../../ttyUSB0", byId / "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0");
    // A second link to the same adapter: the first in name order names it.
    fs::create_symlink("../../ttyUSB0", byId / "usb-ZZZ_Other_Name_1234-if00-port0");
    fs::create_symlink(dev / "ttyACM0", byId / "usb-Arduino_Uno_8573-if00");  // an absolute target
    fs::create_symlink("../../ttyUSB1", byId / "usb-1a86_USB2.0-Serial-if00-port0");
    std::ofstream(byId / "usb-Not_A_Link_0001-if00") << "";  // a plain file is no device link

    const auto names = ReadSerialAdapterNames(byId);
    // The keys are resolved the same way as the links, because the temporary folder may itself be
    // reached through a link. ttyS0 has no link and so must not appear.
    const std::map<std::string, std::string> expected = {
        {ResolvedDevicePath(dev / "ttyUSB0"), "FTDI FT232R USB UART"},
        {ResolvedDevicePath(dev / "ttyUSB1"), "1a86 USB2.0-Serial"},
        {ResolvedDevicePath(dev / "ttyACM0"), "Arduino Uno"},
    };
    EXPECT_EQ(names, expected);
}

TEST_F(FakeDeviceFolder, AMissingFolderNamesNothing) {
    EXPECT_TRUE(ReadSerialAdapterNames(dev / "serial" / "by-path").empty());
    EXPECT_TRUE(ReadSerialAdapterNames(dev / "ttyS0").empty());  // a file, not a folder
}

TEST_F(FakeDeviceFolder, ListedPortsCarryTheirPathAndTheAdapterName) {
    const std::string link = "usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
    fs::create_symlink("../../ttyUSB0", byId / link);
    // Ports set elsewhere may be listed too, so the checks below look entries up by number and not
    // by position.
    SerialPortMap& map = SerialPortMap::Instance();
    map.SetPortPath(8, (dev / "ttyUSB0").string());
    map.SetPortPath(9, (dev / "ttyS0").string());
    // A port mapped to the by-id link itself is the same adapter.
    map.SetPortPath(10, (byId / link).string());

    const std::vector<SerialPortEntry> entries = map.Entries(byId);
    const auto entryOf = [&entries](int port) {
        const auto found = std::find_if(entries.begin(), entries.end(),
                                        [port](const SerialPortEntry& e) { return e.port == port; });
        // A port that is not listed gives an empty entry, so the comparison fails with a readable
        // message and end() is not dereferenced.
        return found == entries.end() ? SerialPortEntry{} : *found;
    };
    EXPECT_EQ(entryOf(8).ListText(), "COM8  " + (dev / "ttyUSB0").string() + "  FTDI FT232R USB UART");
    // Without an adapter name the text stops after the path, with no trailing spaces.
    EXPECT_EQ(entryOf(9).ListText(), "COM9  " + (dev / "ttyS0").string());
    // The path here is the link and not ttyUSB0, so the name is found only if the path is resolved
    // first.
    EXPECT_EQ(entryOf(10).adapterName, "FTDI FT232R USB UART");
    // In port order, as the numbers are kept.
    EXPECT_TRUE(std::is_sorted(entries.begin(), entries.end(),
                               [](const SerialPortEntry& a, const SerialPortEntry& b) { return a.port < b.port; }));
}

}  // namespace
