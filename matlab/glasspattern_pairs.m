function table = glasspattern_pairs(varargin)
%GLASSPATTERN_PAIRS  The pairs table of a Glass pattern, as the renderer's --pairs writes it.
%   TABLE = GLASSPATTERN_PAIRS('name', value, ...) takes the settings of GLASSPATTERN and returns
%   a struct of columns, one row per pair in cell order: i, j, dot_x, dot_y, the ends pair_x1,
%   pair_y1, pair_x2, pair_y2, then shown, role (a cell of 'signal' and 'noise'), level1,
%   level2, and orientation where orientation noise is drawn.
%
%   See also GLASSPATTERN.
  try
    table = glasspattern_engine('pairs', varargin{:});
  catch err
    glasspattern_raise(err);
  end
end
