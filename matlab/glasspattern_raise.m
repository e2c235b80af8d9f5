function glasspattern_raise(err)
%GLASSPATTERN_RAISE  Raises the engine's error as the glasspattern function's own: its
%   identifier kept, its message without the engine's name in front.
  error(err.identifier, '%s', regexprep(err.message, '^glasspattern_engine: ', ''));
end
