// Which identification run the drive's 0xFB frames belong to, and what each one does. A run
// is in progress from its start until its end or the watchdog gives it up, and only an end
// that finds it in progress exports it. A run whose start came during a firmware update is
// ignored whole, to its end: its samples would land in another run's data.
#pragma once

#include "protocol/replies.h"

enum class IdentificationRun { None, Running, Ignored };

enum class IdentificationAction {
    Start,                 // a new run: data file emptied, progress shown
    Record,                // a sample plotted and written
    Drop,                  // a sample of an ignored run
    End,                   // the run in progress ends and is exported
    IgnoredDuringUpdate,   // a start or end while the firmware update owns the progress dialog
    IgnoredEnd,            // an end with no run in progress
};

struct IdentificationStep {
    IdentificationAction action;
    IdentificationRun next;
};

// updateRunning: from the press of "Update FW" until its result is shown.
constexpr IdentificationStep identificationStep(IdentificationRun run, protocol::IdentificationSample::Phase phase,
                                                bool updateRunning)
{
    using A = IdentificationAction;
    using R = IdentificationRun;
    switch (phase) {
    case protocol::IdentificationSample::Start:
        return updateRunning ? IdentificationStep{A::IgnoredDuringUpdate, R::Ignored} : IdentificationStep{A::Start, R::Running};
    case protocol::IdentificationSample::End:
        if (updateRunning) return {A::IgnoredDuringUpdate, R::None};
        return {run == R::Running ? A::End : A::IgnoredEnd, R::None};
    case protocol::IdentificationSample::Sample:
        break;
    }
    return {run == R::Ignored ? A::Drop : A::Record, run};
}
