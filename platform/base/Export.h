#pragma once
// Marks the layer's own interface (not a Windows function) that code outside platform/ may call: the platform
// library exports the Windows functions of its export tables and what carries this mark, and hides the rest.
#define ZU_API __attribute__((visibility("default")))
