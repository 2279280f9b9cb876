#pragma once
// Once per tick the rooms follow the console: the live room is synchronised, and while a 3D view
// is open the split-preview room decodes its image. A room busy on the prepare thread is skipped
// for that tick.

// 0 when the live room is not live (nothing done), else 1.
int vis_update_rooms();
