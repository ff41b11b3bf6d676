; The DravinModelEngine library; its function is called by its position in this list.
.library DravinModelEngine
    .hllfunc bool UpdateModels()
