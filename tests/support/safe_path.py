#!/usr/bin/env python3
"""Prints the arrow keys (Up, Down, Left, Right) that drive the tank of a state dump
from its cell to the exit (1, 1) over cells without a bomb, one key a cell ("walk"),
or along such a way to the first bomb next to it and onto it ("bomb"); prints
nothing when there is no such way."""
import collections
import json
import sys

BOMB = 2
state = json.load(open(sys.argv[1]))
field = state["Minefield"]
rows, cols = (7, 10) if state["SmallCells"] == 0 else (14, 20)
start = (state["TankRow"], state["TankCol"])
mode = sys.argv[2] if len(sys.argv) > 2 else "walk"
target = None
moves = {"Up": (-1, 0), "Down": (1, 0), "Left": (0, -1), "Right": (0, 1)}
came = {start: None}
queue = collections.deque([start])
while queue:
    cell = queue.popleft()
    if cell == (1, 1):
        break
    for key, (dr, dc) in moves.items():
        nxt = (cell[0] + dr, cell[1] + dc)
        if 1 <= nxt[0] <= rows and 1 <= nxt[1] <= cols and nxt not in came and field[nxt[0]][nxt[1]] != BOMB:
            came[nxt] = (cell, key)
            queue.append(nxt)
        elif mode == "bomb" and 1 <= nxt[0] <= rows and 1 <= nxt[1] <= cols and field[nxt[0]][nxt[1]] == BOMB:
            target = (cell, key)
            queue.clear()
            break
path = []
cell = (1, 1)
if mode == "bomb":
    if target is None:
        sys.exit(0)
    cell, key = target
    path.append(key)
while cell in came and came[cell] is not None:
    cell, key = came[cell]
    path.append(key)
print(" ".join(reversed(path)))
