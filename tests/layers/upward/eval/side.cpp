#include "other.hpp"
#include "detail/inner.hpp"
