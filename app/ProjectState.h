#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ApplicationContext;

// What a saved project file holds that the user changes on purpose: the stations (address, device
// type and database, in bus order), the stations of the monitor groups in view order, the link type and
// that link type's settings. Two snapshots that differ mean the project has changes a save would keep.
struct ProjectState {
    struct Station {
        int32_t address = 0;
        std::string type;
        std::string database;
        bool operator==(const Station&) const = default;
    };

    std::vector<Station> stations;
    std::vector<int32_t> monitorStations;
    int32_t linkType = 0;
    // The settings of the link type, field by field.
    std::vector<int32_t> linkSettings;

    bool operator==(const ProjectState&) const = default;

    static ProjectState Take(const ApplicationContext& context, std::vector<int32_t> monitorStations);
};
