#pragma once
// The head library's batch conversion of its multi element heads: every such head file of the
// heads folder is written out as a duplicated head, analysed and saved over its file, then
// converted back in memory as a check; heads/multiconv.csv logs each file. GUI thread.

// The number of head files converted; 0 as well when the log cannot be written (nothing done).
int convert_all_multi_heads();
