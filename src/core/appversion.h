#pragma once

// The program's own version, shown in the window and the about box and compared by the
// software update.
inline constexpr char kAppVersion[] = "1.1.0";
// The product the software update takes offers for.
inline constexpr char kProductName[] = "DAZIrarav";
