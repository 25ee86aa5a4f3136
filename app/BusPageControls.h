#pragma once

#include <QLatin1String>

// The names on the bus page: the view's class in the skin and the classes of its station icons.
namespace bus_page {

inline constexpr QLatin1String kNetBusClass{"NetBus"};
inline constexpr QLatin1String kInverterIcon{"RZM_INVENTER"};
inline constexpr QLatin1String kServoIcon{"RZM_SERVO"};

}  // namespace bus_page
