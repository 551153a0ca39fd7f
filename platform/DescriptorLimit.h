#pragma once
// The process's limit on open descriptors. A run with many transfers open at once may need more than the common
// soft limit of 1024; programs this process starts get the limit back that the process started with.

// Raises the soft limit on open descriptors to the hard limit and remembers the soft limit from before the
// first raise, which started programs get back. Call once at start-up, before other threads exist. True when the
// soft limit now equals the hard one (also when it did already); false, with nothing changed, when the system
// refused.
bool RaiseDescriptorLimit();
