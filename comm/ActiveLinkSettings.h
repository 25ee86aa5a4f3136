#pragma once

#include <array>

#include "comm/CommunicationSettings.h"

struct LinkStack;

// The link settings in force, one record per link type, and where each record came from. The settings
// dialog shows exactly these, a saved project stores them, and a link device is handed them when it
// opens; nothing else holds its own copy.
//
// Precedence: at start-up the saved defaults are in force for every link type. Opening a project puts
// the defaults back and then takes the record the project carries (a project file stores the settings of
// its serial or CAN link, none for USB). Confirming the settings dialog puts the confirmed records in
// force and makes them the defaults; with a project open, the record of its link type then belongs to
// that project and goes into it on the next save.
class ActiveLinkSettings {
public:
    enum class Source { kSavedDefaults, kProject };

    const CommunicationSettings& Records() const { return records; }
    const CommunicationSettings& Defaults() const { return defaults; }
    // Where the record of a link type (1 serial, 2 CAN, 3 USB) came from.
    Source SourceOf(int linkType) const;
    bool ProjectOpen() const { return projectOpen; }

    // Start-up: the saved defaults become the defaults and are in force for every link type.
    void UseSavedDefaults(const CommunicationSettings& saved);
    // A project is being opened: the defaults are in force again until it hands over its own record.
    void OpenProject();
    // The record a project carries for its link type.
    void TakeFromProject(int linkType, const CommunicationSettings& carried);
    // Confirmed in the settings dialog for the link type chosen there.
    void Confirm(const CommunicationSettings& confirmed, int linkType);
    // The running project was saved: its link type's record now is the project's.
    void SavedInProject(int linkType);

    // Whether a project file holds the settings of a link type (it has no element for USB).
    static bool ProjectStores(int linkType);

    // Hands the records to the link devices: the line settings of the serial and CAN devices, and the
    // timeout and resend count of the current link type (the devices share one timing).
    void ApplyTo(LinkStack& links) const;

private:
    static int Slot(int linkType);

    CommunicationSettings records;
    CommunicationSettings defaults;
    std::array<Source, 3> sources{Source::kSavedDefaults, Source::kSavedDefaults, Source::kSavedDefaults};
    bool projectOpen = false;
};
