#pragma once
// One export macro per library; everything else stays hidden.
#define LUMO_EXPORT __attribute__((visibility("default")))
#define LUMO_CORE_API LUMO_EXPORT
#define LUMO_API1_API LUMO_EXPORT
#define LUMO_API2_API LUMO_EXPORT
#define LUMO_DESIGN_API LUMO_EXPORT
