#pragma once

// How a backup run ended. A run with warnings still wrote its archive; a failed run did not finish (its error was
// shown); a cancelled run stopped at the user's request and does not count as the set's last backup.
enum class TRunOutcome {
    Success,
    Warnings,
    Failed,
    Cancelled,
};
