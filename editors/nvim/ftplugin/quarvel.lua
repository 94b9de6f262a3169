-- Quarvel buffers in Neovim: the language server `quarvel --lsp`, through
-- Neovim's own client, one server for every Quarvel buffer. Its
-- diagnostics show as Neovim's; K shows the hover text (the manual's for a
-- builtin), and the client's commands (vim.lsp.buf.definition,
-- references, document_symbol, completion with omnifunc) work on
-- predicates.
--
-- vim.g.quarvel_lsp_cmd sets the command (default {"quarvel", "--lsp"});
-- vim.g.quarvel_lsp = 0 leaves the server off.
if vim.g.quarvel_lsp == 0 or vim.b.quarvel_lsp_started then
  return
end
vim.b.quarvel_lsp_started = true

local cmd = vim.g.quarvel_lsp_cmd or { "quarvel", "--lsp" }
if vim.fn.executable(cmd[1]) == 0 then
  return
end

local buffer = vim.api.nvim_get_current_buf()
local config = {
  name = "quarvel",
  cmd = cmd,
  root_dir = vim.fn.fnamemodify(vim.api.nvim_buf_get_name(buffer), ":p:h"),
}

if vim.lsp.start then
  -- Neovim 0.8 and later find a running server of the same name.
  vim.lsp.start(config)
else
  -- Neovim 0.7: start the client once, attach each buffer to it.
  local client = _G.quarvel_lsp_client
  if not client or vim.lsp.client_is_stopped(client) then
    client = vim.lsp.start_client(config)
    _G.quarvel_lsp_client = client
  end
  if client then
    vim.lsp.buf_attach_client(buffer, client)
  end
end
vim.bo[buffer].omnifunc = "v:lua.vim.lsp.omnifunc"
vim.keymap.set("n", "K", vim.lsp.buf.hover, { buffer = buffer })
vim.keymap.set("n", "gd", vim.lsp.buf.definition, { buffer = buffer })
