/*
 * Checks how a device catalogue is read from XML, given either as text or as a file path, and how
 * link types are split. The reader walks the elements in document order: a group element opens a
 * new group, and each device joins the latest one. Most tests reduce the resulting catalogue to
 * one line per group and compare those lines, which covers order and membership at once. A load
 * that fails must report an error and leave the earlier content as it was.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "devicedata/DeviceCatalogue.h"
#include "tests/devicedata/TempDatabase.h"

namespace {

// A group "Inventer" of company "A" with devices 1 and 2 becomes "Inventer:A [1] [2]"; a group
// without devices ends after the company.
std::vector<std::string> Summary(const DeviceCatalogue& catalogue) {
    std::vector<std::string> lines;
    for (const auto& group : catalogue.Groups()) {
        std::string line = group.kind + ":" + group.company;
        for (const auto& device : group.devices) line += " [" + device.type + "]";
        lines.push_back(line);
    }
    return lines;
}

TEST(DeviceCatalogue, ReadsGroupsAndDevicesFromText) {
    DeviceCatalogue catalogue;
    // Attributes the reader does not know, on a group or on a device, must not make the load fail.
    ASSERT_TRUE(catalogue.LoadCatalogue(R"(<DeviceList>
        <Inventer company="Acme" extra="ignored">
          <Device company="Acme" type="A1" Picture="a1.png" CommType="COM-CANBUS" Version="V1" Database="a1.db"
                  Unknown="x"/>
        </Inventer>
        <Servo company="Beta"><Device type="S1" CommType="USB"/></Servo>
      </DeviceList>)"));
    ASSERT_EQ(catalogue.Groups().size(), 2u);
    const auto& inverter = catalogue.Groups()[0];
    EXPECT_EQ(inverter.kind, "Inventer");
    EXPECT_EQ(inverter.company, "Acme");
    ASSERT_EQ(inverter.devices.size(), 1u);
    const DeviceDescription& device = inverter.devices[0];
    EXPECT_EQ(device.company, "Acme");
    EXPECT_EQ(device.type, "A1");
    EXPECT_EQ(device.picture, "a1.png");
    EXPECT_EQ(device.linkType, "COM-CANBUS");
    EXPECT_EQ(device.version, "V1");
    EXPECT_EQ(device.database, "a1.db");
    EXPECT_EQ(device.kind, "");  // the wizard sets it
    EXPECT_EQ(catalogue.Groups()[1].kind, "Servo");
    EXPECT_EQ(catalogue.Groups()[1].devices[0].linkType, "USB");
}

struct StructureCase {
    const char* title;
    const char* xml;
    std::vector<std::string> groups;
};

TEST(DeviceCatalogue, DocumentOrderWalk) {
    // In the last case the Servo has no attributes, so it opens no group, yet its child is still
    // visited: device 1 lands in the Inventer group before it.
    const StructureCase cases[] = {
        {"two groups with the same company stay separate",
         R"(<DeviceList><Inventer company="A"><Device type="1"/></Inventer>
            <Inventer company="A"><Device type="2"/></Inventer></DeviceList>)",
         {"Inventer:A [1]", "Inventer:A [2]"}},
        {"a device before any group is dropped",
         R"(<DeviceList><Device type="0"/><Servo company="S"/><Device type="1"/></DeviceList>)",
         {"Servo:S [1]"}},
        {"elements at any depth, devices join the latest group",
         R"(<DeviceList><Vendors><Inventer company="A"/><More><Device type="1"/></More></Vendors>
            <Device type="2"/></DeviceList>)",
         {"Inventer:A [1] [2]"}},
        {"elements without attributes are passed over",
         R"(<DeviceList><Inventer company="A"/><Servo><Device type="1"/></Servo></DeviceList>)",
         {"Inventer:A [1]"}},
    };
    for (const auto& c : cases) {
        DeviceCatalogue catalogue;
        ASSERT_TRUE(catalogue.LoadCatalogue(c.xml)) << c.title;
        EXPECT_EQ(Summary(catalogue), c.groups) << c.title;
    }
}

TEST(DeviceCatalogue, FailedLoadKeepsThePreviousCatalogue) {
    DeviceCatalogue catalogue;
    ASSERT_TRUE(
        catalogue.LoadCatalogue(R"(<DeviceList><Servo company="S"><Device type="1"/></Servo></DeviceList>)"));
    // Taken before the failures, so that each of them is measured against the same good state.
    const std::vector<std::string> before = Summary(catalogue);

    // Well formed, but nested deeper than any reader takes.
    std::string deep = "<DeviceList>";
    // The closing tags below must match this count, or the text would fail for being malformed and
    // no longer test the depth.
    for (int i = 0; i < 300'000; ++i) deep += "<x>";
    deep += R"(<Servo company="T"/>)";
    for (int i = 0; i < 300'000; ++i) deep += "</x>";
    deep += "</DeviceList>";
    // Four ways to fail: a wrong root element, an unclosed element, a missing file and excessive
    // depth. The pointer into deep stays valid because the string is not changed after this.
    const char* failures[] = {
        R"(<Devices><Servo company="T"/></Devices>)",
        R"(<DeviceList><Servo company="T">)",
        "/nonexistent/DeviceList.xml",
        deep.c_str(),
    };
    for (const char* failure : failures) {
        std::string error;
        // The deep text has over two million characters, so only its start goes into a failure
        // message.
        const std::string shown = std::string(failure).substr(0, 60);
        EXPECT_FALSE(catalogue.LoadCatalogue(failure, &error)) << shown;
        // The string is new in each pass, so any content comes from this very load.
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(Summary(catalogue), before) << shown;
    }
}

TEST(DeviceCatalogue, LoadsFromFile) {
    devicedata_test::TempFolder folder;
    auto path = folder.File("DeviceList.xml");
    // The stream is a temporary that closes at the end of this statement, so the whole text is in
    // the file before it is loaded.
    std::ofstream(path)
        << R"(<?xml version="1.0"?><DeviceList><Inventer company="F"><Device type="X"/></Inventer></DeviceList>)";
    DeviceCatalogue catalogue;
    ASSERT_TRUE(catalogue.LoadCatalogue(path.string()));
    EXPECT_EQ(Summary(catalogue), std::vector<std::string>{"Inventer:F [X]"});
}

TEST(DeviceCatalogue, LinkTypesSplitAtDashes) {
    using Parts = std::vector<std::string>;
    EXPECT_EQ(DeviceCatalogue::SplitLinkTypes("COM"), Parts{"COM"});
    EXPECT_EQ(DeviceCatalogue::SplitLinkTypes("COM-CANBUS"), (Parts{"COM", "CANBUS"}));
    // An empty link type gives one empty part, not an empty list.
    EXPECT_EQ(DeviceCatalogue::SplitLinkTypes(""), Parts{""});
    // Twelve parts go in and the result stops at the limit, without failing.
    EXPECT_EQ(DeviceCatalogue::SplitLinkTypes("A-B-C-D-E-F-G-H-I-J-K-L").size(),
              DeviceCatalogue::kMaxLinkTypes);
}

}  // namespace
