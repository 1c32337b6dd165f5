#pragma once
// Running processes on Windows, from a Toolhelp snapshot.

#include "core/ports/process_snapshot.h"

namespace zelvo::windows_host {

class WinProcessSnapshot : public ports::ProcessSnapshot {
public:
    /// Every process of the snapshot: its image name (`cs2.exe`) and, when the process
    /// can be opened, its executable's full path. Texts are UTF-8. The path's separators
    /// are written as '/', the separator the process-name rule splits on; a path that is
    /// not valid UTF-16 is left out, so the image name stands in for it.
    std::vector<ports::ProcessInfo> take() override;
};

}  // namespace zelvo::windows_host
