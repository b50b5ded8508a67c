#include "high.hpp"
#include "low.hpp"
