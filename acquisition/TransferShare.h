#pragma once
// TLS sessions shared by the transfers of a run: after the first full handshake with a server, later
// connections to the same host and port resume that session instead of repeating the handshake. The peer was
// verified at the full handshake; a different trust setting (CA bundle) never resumes a session verified
// under another one.
#include <memory>

// Keeps the shared sessions alive for one handle; hold it until after the handle is freed.
using TransferShareLease = std::shared_ptr<void>;

// Attaches the shared session cache for the current CA bundle setting to the libcurl easy handle `handle` and
// answers the lease for it. A null lease means nothing could be shared; the handle then works on alone with
// full handshakes. Any thread; call while setting the handle up, before it performs.
TransferShareLease ShareTransferState(void* handle);

// Starts afresh: handles set up later get a new session cache; handles already attached keep theirs until
// their leases go. Called when a run is torn down, before the network library is shut down.
void EndTransferShare();
