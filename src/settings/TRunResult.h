#pragma once

// How a backup run ended, as LASTRESULT stores it.
enum class TRunResult {
    Success = 0,
    Warnings = 1,
    Failed = 2,
    Cancelled = 3,
};
