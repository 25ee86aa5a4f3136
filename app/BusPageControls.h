#pragma once

#include <QLatin1String>

// The names on the bus page: the views' classes in the skin, the classes of the station icons and the
// switch between the icon diagram and the station table.
namespace bus_page {

inline constexpr QLatin1String kNetBusClass{"NetBus"};
inline constexpr QLatin1String kInverterIcon{"RZM_INVENTER"};
inline constexpr QLatin1String kServoIcon{"RZM_SERVO"};
inline constexpr QLatin1String kNetBus{"NetBus"};
inline constexpr QLatin1String kStationTableClass{"StationTable"};
inline constexpr QLatin1String kStationTable{"StationTable"};
inline constexpr QLatin1String kStationTableToggle{"StationTableToggle"};
inline constexpr QLatin1String kReportButton{"CommissioningReport"};

}  // namespace bus_page
