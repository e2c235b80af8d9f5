#pragma once

class Settings;
class Raster;
struct PatternStore;

// "draw spiral": clears the picture, then pairs every stored dot of the grid the fields give now
// with its partner on the ray from the centre, turns the pair by phi, stores both ends and draws
// them as two dots or as a line, by the type. The steps run in a fixed order, so an error leaves
// exactly what the steps before it did.
void drawSpiral(const Settings &settings, PatternStore &store, Raster &picture);
