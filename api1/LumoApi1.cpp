// Start-up of LumoApi1: each service's schema unit registers its classes by name when the
// library loads. What runs here must not rely on the library's dynamic initializers.

namespace lumo::detail {

namespace {
__attribute__((constructor)) void lumoApi1Load() {}
}  // namespace

}  // namespace lumo::detail
