#pragma once
// The member-points benchmark of upload_bench (PointsBench.cpp).

namespace tessaly::bench {

// Registers BM_MemberPoints: the upload worker's cycle over the member-points table of 10^4
// and 10^5 members, the first one (every member sent) and one in which no member changed.
void RegisterPointsBenchmarks();

}  // namespace tessaly::bench
