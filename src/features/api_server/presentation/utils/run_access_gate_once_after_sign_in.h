#pragma once

namespace orvanta {

// Runs the access gate once, without waiting for it, at the moment the server search hands over
// to the home page (the practice server's address is known from then on). Does nothing while
// the access gate is not registered.
void runAccessGateOnceAfterSignIn();

} // namespace orvanta
