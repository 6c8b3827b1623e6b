// Which front end is running: set by each start screen, read where a screen must route to its
// own menu set (results, pause, home). A race started straight from the command line has none.
// One value for the whole run; not a shared global of the scenes and never stored.
#pragma once

#include <string_view>

namespace VelmorGameSet {

enum class FrontEnd { None, A, B };

class RunningFrontEnd {
public:
    static FrontEnd Get();
    static void Set(FrontEnd f);
    static std::string_view Name(FrontEnd f);  // "none", "a", "b"
};

}  // namespace VelmorGameSet
