#pragma once
// A TCP port on 127.0.0.1 that nobody listens on just now: the system picks it, so tests
// and benches never take 4304, which an installed owserver may hold.

int FreeLocalPort();
