// The donor of a precompiled header set: the set itself is the work, this file is empty.
