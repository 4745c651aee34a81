#pragma once
// --serve: the bus on the port served over the owserver protocol until SIGINT, SIGTERM or
// SIGHUP, then 0 with the port closed and its lock removed; 3 when the port cannot be used
// or the address cannot be listened on, 2 for a host that is no address.

#include <string>

#include "AdapterChoice.h"

struct CommandLine;

// The bus is reached through `adapter`.
int RunServeMode(const CommandLine& line, const std::string& name, const AdapterSettings& adapter, int argc,
                 char* argv[]);
