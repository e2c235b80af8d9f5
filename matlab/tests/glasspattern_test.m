function glasspattern_test(renderer)
%GLASSPATTERN_TEST  Octave draws the renderer's pixels, tables and methods paragraph for the same
%   settings, in both geometries, with units and a frame; bad values raise glasspattern:*
%   errors that name the setting. RENDERER is the glassrender to compare with.
  folder = tempname();
  mkdir(folder);
  cleanup = onCleanup(@() remove_folder(folder));
  cases = {
    {'seed', 7}
    {'seed', 3, 'phi', 90, 'coherence', 40, 'aperture', 200, 'dot_size', 3}
    {'seed', 11, 'geometry', 'subpixel', 'ppd', 40, 'distance', '15arcmin', 'dot_size', ...
     '3arcmin', 'phi', 12.5, 'aperture', '5deg', 'inner', '0.5deg'}
    {'seed', 5, 'geometry', 'subpixel', 'lifetime', 3, 'frame', 2, 'dot_shape', 'gaussian', ...
     'background', 128, 'polarity', 'mixed', 'width', 320, 'height', 200}
    {'seed', 6, 'geometry', 'subpixel', 'ppd', 37.3, 'round_lengths', true, 'width', '8deg', ...
     'height', '6deg', 'layers', '[{}, {"flow": "translational", "aperture": 60}]', ...
     'unique_patterns', 2, 'frame', 3}
  };
  for k = 1:numel(cases)
    settings = cases{k};
    [img, info] = glasspattern(settings{:});
    % The rows' bytes are what the metadata hashes, and what the renderer drew.
    rows = char(reshape(img', 1, []));
    assert(strcmp(hash('sha256', rows), info.picture.sha256), 'case %d: the pixels', k);
    drawn = render(renderer, folder, settings);
    assert(strcmp(drawn.picture.sha256, info.picture.sha256), 'case %d: the renderer', k);
    assert(isequal(drawn.counts, info.counts), 'case %d: the counts', k);
    % The pairs table lists the cells the metadata counts, its roles the signal.
    table = glasspattern_pairs(settings{:});
    assert(numel(table.i) == info.counts.cells, 'case %d: the pairs', k);
    signal = strcmp(table.role, 'signal') & table.shown;
    assert(sum(signal) == info.counts.signal_pairs, 'case %d: roles', k);
  end

  % Depth 16 and the levels before rounding agree with the 8-bit picture.
  settings = {'seed', 2, 'geometry', 'subpixel', 'dot_shape', 'gaussian', 'background', 128};
  img = glasspattern(settings{:});
  deep = glasspattern(settings{:}, 'dtype', 'uint16');
  levels = glasspattern(settings{:}, 'dtype', 'double');
  assert(strcmp(class(deep), 'uint16') && strcmp(class(levels), 'double'));
  apart = abs(double(deep) / 257 - levels);
  assert(max(apart(:)) <= 0.5 / 257 + 1e-9);
  assert(isequal(uint8(round_half_even(levels)), img));

  % Colour: height x width x 3, the matrix given as a matrix read row by row, and the pixels
  % the renderer hashes (red, green and blue of each pixel in turn).
  toLms = [13.2 38.1 4.9; 5.6 31.4 7.1; 0.35 1.9 21.6];
  settings = {'seed', 8, 'geometry', 'subpixel', 'dot_shape', 'gaussian', 'background', 128, ...
              'polarity', 'opposite', 'colour', 'lms:0.04,-0.05,0.1', 'rgb_gamma', [2.1 2.25 2.4]};
  [img, info] = glasspattern(settings{:}, 'rgb_to_lms', toLms);
  assert(isequal(size(img), [600 600 3]) && strcmp(class(img), 'uint8'));
  rows = char(reshape(permute(img, [3 2 1]), 1, []));
  assert(strcmp(hash('sha256', rows), info.picture.sha256), 'colour: the pixels');
  drawn = render(renderer, folder, [settings, {'rgb_to_lms', '13.2,38.1,4.9,5.6,31.4,7.1,0.35,1.9,21.6'}]);
  assert(strcmp(drawn.picture.sha256, info.picture.sha256), 'colour: the renderer');
  deep = glasspattern(settings{:}, 'rgb_to_lms', toLms, 'dtype', 'uint16');
  assert(isequal(size(deep), [600 600 3]) && strcmp(class(deep), 'uint16'));

  % The same paragraph as the renderer's --methods.
  settings = {'ppd', 40, 'geometry', 'subpixel', 'distance', '12arcmin', 'coherence', 30};
  [status, printed] = system([renderer ' ' options(settings) ' --methods']);
  assert(status == 0);
  assert(strcmp(strtrim(printed), glasspattern_methods(settings{:})));

  % A mask as a matrix: non-zero inside.
  [y, x] = ndgrid((0:199) + 0.5, (0:299) + 0.5);
  mask = hypot(x - 150, y - 100) < 60;
  inside = glasspattern('seed', 4, 'geometry', 'subpixel', 'width', 300, 'height', 200, ...
                        'signal_mask', mask, 'coherence', 100);
  none = glasspattern('seed', 4, 'geometry', 'subpixel', 'width', 300, 'height', 200, ...
                      'coherence', 100);
  assert(~isequal(inside, none));

  % Bad values: an identifier, and a message that names the setting.
  bad = {
    {'coherence', 101}, 'glasspattern:setting', 'coherence'
    {'distance', '15arcmin'}, 'glasspattern:setting', 'ppd'
    {'coherence', [1 2]}, 'glasspattern:type', 'coherence'
    {'dot_sizes', 2}, 'glasspattern:usage', 'dot_sizes'
    {'seed'}, 'glasspattern:usage', 'pairs'
    {'seed', -1}, 'glasspattern:setting', 'seed'
  };
  for k = 1:rows_of(bad)
    raised = '';
    try
      glasspattern(bad{k, 1}{:});
    catch err
      raised = err;
    end
    assert(~isempty(raised), 'bad case %d raised nothing', k);
    assert(strcmp(raised.identifier, bad{k, 2}), 'bad case %d: %s', k, raised.identifier);
    assert(~isempty(strfind(raised.message, bad{k, 3})), 'bad case %d: %s', k, raised.message);
    assert(isempty(strfind(raised.message, 'glasspattern_engine')), 'bad case %d', k);
  end
  disp('glasspattern_test: all passed');
end

function remove_folder(folder)
  confirm_recursive_rmdir(false);
  rmdir(folder, 's');
end

function n = rows_of(cells)
  n = size(cells, 1);
end

function v = round_half_even(v)
  r = round(v);
  halves = abs(v - fix(v)) == 0.5;
  r(halves) = 2 * round(v(halves) / 2);
  v = r;
end

% The renderer's options for name-value pairs: --name-with-dashes value; frame k of a sequence
% drawn as the k + 1 frames it belongs to.
function text = options(settings)
  text = '';
  for n = 1:2:numel(settings)
    name = settings{n};
    value = settings{n + 1};
    if strcmp(name, 'frame')
      name = 'frames';
      value = value + 1;
    end
    if islogical(value)
      if value
        text = [text ' --' strrep(name, '_', '-')];
      end
      continue
    elseif ischar(value)
      shown = ['''' value ''''];  % one word to the shell (no value here holds a ')
    else  % several numbers, as the renderer lists them: with commas
      shown = strjoin(arrayfun(@(v) num2str(v, 17), value(:)', 'UniformOutput', false), ',');
    end
    text = [text ' --' strrep(name, '_', '-') ' ' shown];
  end
end

function metadata = render(renderer, folder, settings)
  pattern = fullfile(folder, 'm{frame}.json');
  [status, output] = system([renderer ' ' options(settings) ' --quiet --metadata ' pattern]);
  assert(status == 0, output);
  files = dir(fullfile(folder, 'm*.json'));
  names = sort({files.name});
  metadata = jsondecode(fileread(fullfile(folder, names{end})));
  for n = 1:numel(names)
    delete(fullfile(folder, names{n}));
  end
end
