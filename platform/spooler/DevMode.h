#pragma once
// Internal: the DEVMODEs the stand-in spooler hands out. A DEVMODE is kept as its bytes: the public part
// (dmSize bytes) followed by the driver's private part (dmDriverExtra bytes).
#include <string_view>
#include <vector>

#include "platform/spooler/SpoolerTypes.h"

namespace zu::spool {

// The driver's default DEVMODE for a printer: Letter, portrait, one copy, 300 dpi, monochrome, simplex, with the
// private part that the private DEVMODE hook (SpoolAdmin.h) gives, if one is set.
std::vector<BYTE> DefaultDevMode(std::u16string_view printer, std::u16string_view driver);

// A DEVMODE's bytes from a caller's pointer: null when dmSize is outside what a DEVMODEW can be.
bool CopyDevMode(const DEVMODEW* devMode, std::vector<BYTE>& out);

// A stored DEVMODE brought up to date: a damaged one is replaced by the default, one whose private part is not
// the size the driver now uses gets the default private part.
std::vector<BYTE> CurrentDevMode(const std::vector<BYTE>& stored, std::u16string_view printer,
                                 std::u16string_view driver);

// Takes into `target` the fields of `input` that its dmFields names and that hold valid values, and its private
// part when it is the target's size.
void MergeDevMode(std::vector<BYTE>& target, const std::vector<BYTE>& input);

}  // namespace zu::spool
