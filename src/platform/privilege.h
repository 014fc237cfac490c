#pragma once

// Enables the debug privilege of the process where the platform has one.
// Returns false only when the process token cannot be opened; a refused
// adjustment is not an error.
bool enableDebugPrivilege();
