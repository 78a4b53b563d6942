#pragma once

namespace LocalTimeZone {

// Without TZ, the C library looks at /etc/localtime again on every local time conversion, and an archive run makes
// several per file (entry times, the archive's directory). Naming the zone file once spares those look-ups; a change
// of the system's zone then applies from the next start. Call first thing in main, before any thread starts.
void Pin();

} // namespace LocalTimeZone
