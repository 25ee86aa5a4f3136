#pragma once

#include <QLatin1String>

// The control names of the parameter matrix page, as the skin "MainWindow.xml" gives them.
namespace matrix_page {

inline constexpr QLatin1String kGridClass{"MatrixGrid"};
inline constexpr QLatin1String kGrid{"MatrixGrid"};

// The choices and commands above the grid.
inline constexpr QLatin1String kDeviceType{"MatrixDeviceType"};
inline constexpr QLatin1String kGroup{"MatrixGroup"};
inline constexpr QLatin1String kOnlyDifferences{"MatrixOnlyDifferences"};
inline constexpr QLatin1String kOnlyNonDefault{"MatrixOnlyNonDefault"};
inline constexpr QLatin1String kRead{"MatrixRead"};
inline constexpr QLatin1String kCancel{"MatrixCancel"};
inline constexpr QLatin1String kCopyToRow{"MatrixCopyToRow"};
inline constexpr QLatin1String kProgress{"MatrixProgress"};
// The line that explains the marks, and the count of rows shown.
inline constexpr QLatin1String kLegend{"MatrixLegend"};
inline constexpr QLatin1String kStatus{"MatrixStatus"};
// The selected cell's menu and its one command.
inline constexpr QLatin1String kCellMenu{"MatrixCellMenu"};
inline constexpr QLatin1String kCellMenuCopy{"MatrixCellMenuCopy"};

}  // namespace matrix_page
