#pragma once

// How a backup run ended. A run with warnings still wrote its archive; a failed run did not finish (its error was
// shown); a cancelled run stopped at the user's request and does not count as the set's last backup.
// The numbers are those of QUARVO_RESULT and the stored LASTRESULT.
enum class TRunOutcome {
    Success = 0,
    Warnings = 1,
    Failed = 2,
    Cancelled = 3,
};
