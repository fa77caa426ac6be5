// Collects what goes to the trace channel while an instance lives.
#pragma once
#include "tests/lib/trace.h"

using TraceCapture = qxtest::TraceCapture;
