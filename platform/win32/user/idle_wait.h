// The message queue's waits while its loop is idle.
#pragma once

namespace win32 {

// Before a look into the queue: when the last look found nothing within the current
// millisecond and nothing has been queued since, waits in the host until the next
// millisecond, or until the one before the next frame can be due.
void WaitWhileIdle(bool messageQueued);
// After a look: whether it found a message.
void LookedAndFound(bool found);
void ResetIdleWait();

}  // namespace win32
