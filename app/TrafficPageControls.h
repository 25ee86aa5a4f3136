#pragma once

#include <QLatin1String>

// The control names of the traffic page, as the skin "MainWindow.xml" and its views give them.
namespace traffic_page {

// The views: their classes in the skin and their control names.
inline constexpr QLatin1String kTrafficListClass{"TrafficList"};
inline constexpr QLatin1String kTrafficList{"TrafficList"};
inline constexpr QLatin1String kHealthTableClass{"HealthTable"};
inline constexpr QLatin1String kHealthTable{"TrafficHealth"};

// The filters and commands above the list.
inline constexpr QLatin1String kStationFilter{"TrafficStation"};
inline constexpr QLatin1String kErrorsOnly{"TrafficErrorsOnly"};
inline constexpr QLatin1String kPause{"TrafficPause"};
inline constexpr QLatin1String kClear{"TrafficClear"};
inline constexpr QLatin1String kExportCsv{"TrafficExportCsv"};
// The count of frames held and not recorded, beside the commands.
inline constexpr QLatin1String kStatus{"TrafficStatus"};

// The health table's command.
inline constexpr QLatin1String kResetHealth{"TrafficResetHealth"};

}  // namespace traffic_page
