#pragma once
// What the shell modes say of a port operation that failed, in the Devices window's words
// rather than the serial component's: "The adapter is gone: Input/output error".

#include <string>

class EComPort;

std::string PortFailureText(const EComPort& error);
