#pragma once

// Lets pending events run. Callers must re-check indices and object lifetimes afterwards.
void DoEvents();
